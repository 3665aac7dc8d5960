/*
 * Turns UTF-8 into the byte pairs of GB2312_CHARS and passes ASCII through; a bad lead or
 * continuation byte, or a character not in the table, aborts with a message, so no partial string
 * is returned.
 */
#include <cstdio>
#include <cstdlib>

#include "gb2312_text.h"

namespace {

[[noreturn]] void refuse(const char* utf8, const char* why) {
    std::fprintf(stderr, "gb2312(\"%s\"): %s\n", utf8, why);
    std::abort();
}

}  // namespace

std::string gb2312(const char* utf8) {
    std::string out;
    const unsigned char* p = (const unsigned char*)utf8;
    while (*p) {
        if (*p < 0x80) {
            out += (char)*p++;
            continue;
        }
        int extra = *p >= 0xF0 ? 3 : *p >= 0xE0 ? 2 : *p >= 0xC0 ? 1 : -1;
        if (extra < 0) {
            refuse(utf8, "not UTF-8");
        }
        // The shifted mask keeps the lead byte's payload: for E5 B9 B4 it is 0x0F, leaving 5, and
        // the loop builds 0x5E74.
        uint32_t code = *p++ & (0x3F >> extra);
        for (int k = 0; k < extra; k++, p++) {
            if ((*p & 0xC0) != 0x80) {
                refuse(utf8, "not UTF-8");
            }
            code = code << 6 | (*p & 0x3F);
        }
        int i = 0;
        while (i < GB2312_CHAR_COUNT && GB2312_CHARS[i].code_point != code) {
            i++;
        }
        if (i == GB2312_CHAR_COUNT) {
            refuse(utf8, "a character outside tools/fonts' table");
        }
        out += (char)GB2312_CHARS[i].first;
        out += (char)GB2312_CHARS[i].second;
    }
    return out;
}
