// The page's address parameters ("?almanac&daylight&mute&quiet=22-7&awake=off"), read as the
// window program reads its options (awake, the page's own, here). Plain code, so the tests run it
// natively.
#pragma once
#include <cstddef>
#include <string>

// The longest query the page reads, some hundred times what its parameters need: the size of a
// request line most web servers take (the browsers' own limit on an address is megabytes). A
// longer query is refused whole, with a line saying so, never read in part.
constexpr size_t WEB_QUERY_MAX_BYTES = 8192;

struct web_parameters {
    bool almanac = false;
    bool daylight = false;
    bool muted = false;
    int quiet_from = -1;  // -1: no quiet hours
    int quiet_to = -1;
    bool awake = true;  // the screen kept on while the clock view shows
    // What was wrong, one line for the page (UTF-8); empty when everything was right. A parameter
    // that is wrong is left out, the others still count.
    std::string said;
};

// query: the address's text after '?' (location.search without it), in UTF-8. Split at '&' and
// at each part's first '=', then '+' read as a space and %HH escapes decoded, as forms are.
web_parameters read_web_parameters(const std::string& query);
// What a query of this many bytes, past WEB_QUERY_MAX_BYTES, gives: nothing but the line.
web_parameters refuse_web_query(size_t bytes);
