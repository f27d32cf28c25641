"""WebKitGTK for the browser tests: one window with one web view, driven by
JSON lines on standard input, each answered by one JSON line on standard
output. Run under xvfb-run with Debian's python3 (python3-gi, WebKitGTK 4.1);
GDK_SCALE sets the device pixel ratio, a whole number.

Requests: {"load": URL}, {"run": FUNCTION_BODY} (awaited; its value comes
back as JSON), {"snapshot": true} (the visible page as base64 PNG), {"size":
[WIDTH, HEIGHT]}, {"zoom": LEVEL}, {"print": PDF_PATH} (A4, through GTK's
printing to a file). Answers: {"value": ...} or {"error": TEXT}.
"""

import base64
import io
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
# The snapshot comes as a cairo surface, which python3-gi-cairo converts.
gi.require_foreign("cairo")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


class Driver:
    def __init__(self):
        self.window = Gtk.Window()
        self.window.set_default_size(1280, 800)
        self.view = WebKit2.WebView.new_with_context(WebKit2.WebContext.new_ephemeral())
        settings = self.view.get_settings()
        settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
        settings.set_enable_write_console_messages_to_stdout(False)
        # The tones must never sound at whoever runs the tests.
        self.view.set_is_muted(True)
        self.window.add(self.view)
        self.window.connect("destroy", Gtk.main_quit)
        self.window.show_all()
        self.pending_load = None
        self.view.connect("load-changed", self.on_load_changed)
        self.view.connect("load-failed", self.on_load_failed)
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, self.on_request)

    def answer(self, **fields):
        sys.stdout.write(json.dumps(fields) + "\n")
        sys.stdout.flush()

    def on_request(self, _fd, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        request = json.loads(line)
        try:
            if "load" in request:
                self.pending_load = True
                self.view.load_uri(request["load"])
            elif "run" in request:
                self.view.call_async_javascript_function(
                    request["run"], -1, None, None, None, None, self.on_run)
            elif "snapshot" in request:
                self.view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE,
                                       WebKit2.SnapshotOptions.NONE, None, self.on_snapshot)
            elif "size" in request:
                width, height = request["size"]
                self.view.set_size_request(width, height)
                self.window.resize(width, height)
                GLib.timeout_add(50, self.answer_when_sized, width, height, 100)
            elif "print" in request:
                self.print_to(request["print"])
            elif "zoom" in request:
                self.view.set_zoom_level(request["zoom"])
                self.answer(value=None)
            else:
                self.answer(error="unknown request")
        except GLib.Error as error:
            self.answer(error=error.message)
        return True

    def print_to(self, path):
        settings = Gtk.PrintSettings()
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_URI, GLib.filename_to_uri(path))
        settings.set_printer("Print to File")
        setup = Gtk.PageSetup()
        setup.set_paper_size(Gtk.PaperSize.new(Gtk.PAPER_NAME_A4))
        operation = WebKit2.PrintOperation.new(self.view)
        operation.set_print_settings(settings)
        operation.set_page_setup(setup)
        operation.connect("finished", lambda _operation: self.answer(value=path))
        operation.connect("failed", lambda _operation, error: self.answer(error=error.message))
        operation.print_()

    def answer_when_sized(self, width, height, tries):
        allocation = self.view.get_allocation()
        if (allocation.width, allocation.height) == (width, height) or tries == 0:
            self.answer(value=[allocation.width, allocation.height])
            return False
        GLib.timeout_add(50, self.answer_when_sized, width, height, tries - 1)
        return False

    def on_load_changed(self, _view, event):
        if event == WebKit2.LoadEvent.FINISHED and self.pending_load:
            self.pending_load = None
            self.answer(value=None)

    def on_load_failed(self, _view, _event, uri, error):
        if self.pending_load:
            self.pending_load = None
            self.answer(error=f"{uri}: {error.message}")
        return True

    def on_run(self, view, result):
        try:
            value = view.call_async_javascript_function_finish(result)
            text = value.to_json(0) if not value.is_undefined() else "null"
            self.answer(value=json.loads(text))
        except GLib.Error as error:
            self.answer(error=error.message)

    def on_snapshot(self, view, result):
        try:
            surface = view.get_snapshot_finish(result)
            png = io.BytesIO()
            surface.write_to_png(png)
            self.answer(value=base64.b64encode(png.getvalue()).decode("ascii"))
        except GLib.Error as error:
            self.answer(error=error.message)


Driver()
Gtk.main()
