// The sixty-year cycle of the lunar years.
#include "calendar/sexagenary.h"

namespace {

// The cycle's first year, 甲子.
constexpr int16_t CYCLE_START = 4;

int16_t cycle_index(int16_t lunar_year, int16_t period) {
    int16_t index = (int16_t)((lunar_year - CYCLE_START) % period);
    return (int16_t)(index < 0 ? index + period : index);
}

const char* slot(const char* names, int16_t count, int16_t size, int16_t index) {
    return index >= 0 && index < count ? names + size * index : "";
}

}  // namespace

int16_t sexagenary_stem(int16_t lunar_year) {
    return cycle_index(lunar_year, SEXAGENARY_STEMS);
}

int16_t sexagenary_branch(int16_t lunar_year) {
    return cycle_index(lunar_year, SEXAGENARY_BRANCHES);
}

const char* sexagenary_stem_gb2312(int16_t stem) {
    return slot(SEXAGENARY_STEMS_GB2312, SEXAGENARY_STEMS, SEXAGENARY_GB_SLOT, stem);
}

const char* sexagenary_branch_gb2312(int16_t branch) {
    return slot(SEXAGENARY_BRANCHES_GB2312, SEXAGENARY_BRANCHES, SEXAGENARY_GB_SLOT, branch);
}

const char* sexagenary_animal_gb2312(int16_t branch) {
    return slot(SEXAGENARY_ANIMALS_GB2312, SEXAGENARY_BRANCHES, SEXAGENARY_GB_SLOT, branch);
}

const char* sexagenary_stem_utf8(int16_t stem) {
    return slot(SEXAGENARY_STEMS_UTF8, SEXAGENARY_STEMS, SEXAGENARY_UTF8_SLOT, stem);
}

const char* sexagenary_branch_utf8(int16_t branch) {
    return slot(SEXAGENARY_BRANCHES_UTF8, SEXAGENARY_BRANCHES, SEXAGENARY_UTF8_SLOT, branch);
}

const char* sexagenary_animal_utf8(int16_t branch) {
    return slot(SEXAGENARY_ANIMALS_UTF8, SEXAGENARY_BRANCHES, SEXAGENARY_UTF8_SLOT, branch);
}
