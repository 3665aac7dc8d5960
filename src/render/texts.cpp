// The system's fixed texts. Their byte lengths matter: the clock face centres STUDIO_TEXT (16
// bytes) and AUTHOR_TEXT (18 bytes) on x = 319, the status line needs AUTHOR_TEXT to end before
// x = 130, and the about box's contact lines, drawn from x = 224, end before its frame at x = 439.
// Every character here must be in the text font's index (tools/fonts/gen_fonts.py reads this
// file to build it).
#include "render/texts.h"

const char STUDIO_TEXT[] = "Quorel软件工作室";
const char TITLE_TEXT[] = "Orvantilex 版本2.2";
const char AUTHOR_TEXT[] = "作者:Quorel Studio";
const char RIGHTS_TEXT[] = "保留所有权利";
const char NOTICE_TEXT[] = "这是免费共享软件 欢迎使用 请勿修改";
// A reserved example domain and a number from the range kept for fiction.
const char EMAIL_TEXT[] = "E-mail: studio@quorel.example.com";
const char PHONE_TEXT[] = "Tel: +1-202-555-0143";
const char YEAR_PROMPT_TEXT[] = "请输入年份(1-9999):";
const char WEEKDAY_CHARS[] = "日一二三四五六";
