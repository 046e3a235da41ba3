/* Asks a top-level window to close itself the way a window manager does:
 * a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. The window
 * stays alive until its owner reacts, unlike XDestroyWindow or
 * XKillClient. Xvfb runs without a window manager, so the end-to-end
 * tests send the message themselves.
 *
 * Usage: x11_close_window <window id, decimal or 0x-hex>
 * Exit code 0 when the message was sent, 1 on bad use, 2 when the
 * display cannot be opened.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <window id>\n", argv[0]);
        return 1;
    }
    char* end = NULL;
    unsigned long id = strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0)
    {
        fprintf(stderr, "not a window id: %s\n", argv[1]);
        return 1;
    }

    Display* display = XOpenDisplay(NULL);
    if (!display)
    {
        fprintf(stderr, "cannot open display\n");
        return 2;
    }

    XEvent event;
    memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    /* A client message goes to the window's own client whatever the mask. */
    Status sent = XSendEvent(display, (Window)id, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}
