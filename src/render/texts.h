// The system's fixed texts, GB2312 in the program.
#pragma once

extern const char STUDIO_TEXT[];
extern const char TITLE_TEXT[];
extern const char AUTHOR_TEXT[];
extern const char RIGHTS_TEXT[];
extern const char NOTICE_TEXT[];
extern const char EMAIL_TEXT[];
extern const char PHONE_TEXT[];
extern const char YEAR_PROMPT_TEXT[];
extern const char WEEKDAY_CHARS[];  // "日一二三四五六", Sunday first
