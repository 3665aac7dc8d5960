#include "program_run.h"

#include <cstdio>

#include "app/main_loop.h"
#include "host/headless/script.h"
#include "host/common/shot_png.h"
#include "platform/vga_inspect.h"

namespace {

struct run_context {
    program_run* run;
    const headless_observer* watch;
};

void take_shot(void* context, headless_host&, const script_action& action) {
    static_cast<run_context*>(context)->run->shots[action.file] = screen_shot();
}

void after_action(void* context, headless_host& host, const script_action& action) {
    const headless_observer* watch = static_cast<run_context*>(context)->watch;
    if (watch && watch->after_action) {
        watch->after_action(watch->context, host, action);
    }
}

void at_poll(void* context, headless_host& host) {
    const headless_observer* watch = static_cast<run_context*>(context)->watch;
    if (watch && watch->at_poll) {
        watch->at_poll(watch->context, host);
    }
}

std::string read_back(FILE* file) {
    std::string text;
    // Writing left the position at the end, so without this the first fread would find nothing.
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

}  // namespace

bool shot_of(const program_run& run, const std::string& name, shot_image* image) {
    auto found = run.shots.find(name);
    if (found == run.shots.end()) {
        return false;
    }
    *image = found->second;
    return true;
}

shot_image screen_shot() {
    shot_image image;
    image.width = SCREEN_WIDTH;
    image.height = SCREEN_HEIGHT;
    const uint8_t* slots = vga_slots();
    image.slots.assign(slots, slots + SCREEN_WIDTH * SCREEN_HEIGHT);
    uint8_t dac_rgb[16][3];
    vga_slot_colours(dac_rgb);
    shot_palette(dac_rgb, image.rgb);
    return image;
}

program_run run_program(const std::string& script_text, const headless_observer* watch) {
    script_parse_result parsed = parse_script(script_text.data(), script_text.size());
    if (!parsed.ok) {
        program_run run;
        run.status = 2;
        run.err = parsed.error;
        return run;
    }
    return run_program(parsed.timeline, watch);
}

program_run run_program(const script_timeline& timeline, const headless_observer* watch) {
    program_run run;
    run_context context{&run, watch};
    headless_observer observer;
    observer.context = &context;
    observer.after_action = after_action;
    observer.at_poll = at_poll;
    observer.take_shot = take_shot;
    FILE* events = std::tmpfile();
    FILE* errors = std::tmpfile();
    if (!events || !errors) {
        // The status keeps its initial -1 here, which tells this apart from a bad script's 2.
        run.err = "run_program: no temporary file for the event log";
        if (events) std::fclose(events);
        if (errors) std::fclose(errors);
        return run;
    }
    run.status = headless_run(timeline, orvantilex_main, events, errors, &observer);
    run.out = read_back(events);
    run.err = read_back(errors);
    return run;
}
