// The about box: a modal window that saves the screen under it and puts it back on closing.
#include "dialogs/about_box.h"

#include "dialogs/status_line.h"
#include "platform/devices.h"
#include "platform/graphics.h"
#include "render/emblem.h"
#include "render/input.h"
#include "render/screen.h"
#include "render/text_font.h"
#include "render/texts.h"

static void* about_save_buffer = nullptr;

static bool on_face(int16_t x, int16_t y) {
    return 200 <= x && x <= 439 && 150 <= y && y <= 300;
}

static void draw_about_box() {
    mouse_hide();
    // With the cursor hidden, so the saved pixels never contain it.
    getimage(200, 150, 445, 306, about_save_buffer);
    fill_box(206, 156, 445, 306, 0);
    fill_box(200, 150, 439, 300, 7);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    setcolor(15);
    rectangle(200, 150, 439, 300);
    setcolor(0);
    line(220, 250, 419, 250);
    draw_emblem(226, 173, 271, 223, 0);
    mouse_show();
    draw_text(292, 170, STUDIO_TEXT, 0, 0);
    draw_text(292, 190, TITLE_TEXT, 0, 0);
    draw_text(292, 219, AUTHOR_TEXT, 0, 0);
    draw_text(224, 256, EMAIL_TEXT, 0, 0);
    draw_text(224, 274, PHONE_TEXT, 0, 0);
}

void show_about_box() {
    about_save_buffer = farmalloc(imagesize(200, 150, 445, 306));
    if (about_save_buffer == nullptr) {
        // Without the buffer the screen under the box could not be put back: leave it untouched.
        return;
    }
    draw_about_box();
    // The press that opened the box must not close it.
    while (mouse_left_pressed()) {
    }
    for (;;) {
        int16_t code = poll_input(&mouse_x, &mouse_y);
        if (code == INPUT_LEFT_BUTTON && on_face(mouse_x, mouse_y)) {
            break;
        }
        if (code == 0) {
            code = (int16_t)(getch() + 256);  // an extended key is read whole and ignored
        }
        if (code == KEY_ENTER || code == KEY_SPACE || code == KEY_ESC) {
            break;
        }
        rotate_status_line();
    }
    mouse_hide();
    putimage(200, 150, about_save_buffer, COPY_PUT);
    mouse_show();
    farfree(about_save_buffer);
    about_save_buffer = nullptr;
}

void about_box_power_on() {
    farfree(about_save_buffer);
    about_save_buffer = nullptr;
}
