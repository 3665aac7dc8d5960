// The lunar year's stem and branch (干支) and its animal (生肖): the sixty-year cycle, in which
// lunar year 4 (and so 1984) is 甲子, the year of the rat.
#pragma once
#include <cstdint>

constexpr int16_t SEXAGENARY_STEMS = 10;
constexpr int16_t SEXAGENARY_BRANCHES = 12;  // the animals follow the branches
constexpr int16_t SEXAGENARY_GB_SLOT = 3;    // a GB2312 character and a NUL
constexpr int16_t SEXAGENARY_UTF8_SLOT = 4;  // a UTF-8 character and a NUL

// Generated tables (tools/almanac/gen_names.py): one NUL-terminated character a slot.
extern const char SEXAGENARY_STEMS_GB2312[SEXAGENARY_STEMS * SEXAGENARY_GB_SLOT + 1];
extern const char SEXAGENARY_BRANCHES_GB2312[SEXAGENARY_BRANCHES * SEXAGENARY_GB_SLOT + 1];
extern const char SEXAGENARY_ANIMALS_GB2312[SEXAGENARY_BRANCHES * SEXAGENARY_GB_SLOT + 1];
extern const char SEXAGENARY_STEMS_UTF8[SEXAGENARY_STEMS * SEXAGENARY_UTF8_SLOT + 1];
extern const char SEXAGENARY_BRANCHES_UTF8[SEXAGENARY_BRANCHES * SEXAGENARY_UTF8_SLOT + 1];
extern const char SEXAGENARY_ANIMALS_UTF8[SEXAGENARY_BRANCHES * SEXAGENARY_UTF8_SLOT + 1];

// 0 = 甲 ... 9 = 癸, and 0 = 子 (鼠) ... 11 = 亥 (猪), of a lunar year (any year, before 4 too).
int16_t sexagenary_stem(int16_t lunar_year);
int16_t sexagenary_branch(int16_t lunar_year);

// One character, NUL-terminated, in GB2312 (for the lunar font) or UTF-8; "" for an index out of
// range.
const char* sexagenary_stem_gb2312(int16_t stem);
const char* sexagenary_branch_gb2312(int16_t branch);
const char* sexagenary_animal_gb2312(int16_t branch);
const char* sexagenary_stem_utf8(int16_t stem);
const char* sexagenary_branch_utf8(int16_t branch);
const char* sexagenary_animal_utf8(int16_t branch);
