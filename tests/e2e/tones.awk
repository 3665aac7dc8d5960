# Reads "time value" lines (sox -t dat) of a recording; prints one line per tone: its start and
# length in seconds and its frequency in hertz, counted from the sign changes inside it.
function flush() {
    if (in_tone) {
        len = last - start
        printf "%.3f %.3f %.0f\n", start, len, (len > 0 ? crossings / 2 / len : 0)
    }
    in_tone = 0
}
/^;/ { next }
{
    t = $1; v = $2
    loud = (v > 0.02 || v < -0.02)
    if (loud) {
        if (!in_tone) { in_tone = 1; start = t; crossings = 0; sign = 0 }
        s = (v > 0) ? 1 : -1
        if (sign != 0 && s != sign) crossings++
        sign = s
        last = t
    } else if (in_tone && t - last > 0.01) {
        flush()
    }
}
END { flush() }
