// What tools/count_statics.sh must count (state a call could change) and must leave out
// (constants wherever they are placed, and what the compiler makes for itself). The names the
// count must list are in expected.txt.
#include <cstdio>

namespace {

int counter = 0;              // .bss
int started = 7;              // .data
const char* label = "first";  // .data.rel.local: the pointer may be pointed elsewhere
thread_local int per_thread = 0;
struct filter_state {
    int seen;
    long last;
};
filter_state filter;  // one variable, though an optimiser may keep its members apart

void tick() {
    counter++;
}
void tock() {
    started++;
}

// Tables written once by the loader or never: not state.
void (*const CALLS[])() = {tick, tock};  // .data.rel.ro
const int TABLE[] = {3, 5, 7, 11};       // .rodata

struct shape {  // its vtable and typeinfo are the compiler's
    virtual ~shape() = default;
    virtual int sides() const { return 0; }
};
struct square : shape {
    int sides() const override { return 4; }
};

}  // namespace

int kept_total = 0;  // a global one

int fixture_use(int i, const char* next) {
    static int calls_seen = 0;            // a function's own
    static int first_seen = counter + i;  // with a guard variable, which is not counted
    calls_seen++;
    per_thread += i;
    label = next;
    filter.seen++;
    filter.last = i;
    CALLS[i & 1]();
    square sq;
    const shape* s = i > 100 ? &sq : nullptr;
    kept_total += TABLE[i & 3] + calls_seen + first_seen + (s ? s->sides() : 0);
    std::printf("%s %d %d %ld\n", label, per_thread, filter.seen, filter.last);
    return kept_total;
}
