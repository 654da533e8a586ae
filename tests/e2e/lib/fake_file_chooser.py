"""A stand-in XDG desktop portal on the session bus that offers only the file chooser's SaveFile.

    fake_file_chooser.py CHOSEN_PATH ASKED_LOG

Every SaveFile is answered, as a portal does once the person has picked a file, with a Response
(0, {"uris": [file://CHOSEN_PATH]}) on the request's object path. Each call's title and
current_name and current_folder are appended to ASKED_LOG, one line "TITLE|CURRENT_NAME|FOLDER"
per call.
Run with /usr/bin/python3 (Debian's python3-gi).
"""
import sys

from gi.repository import Gio, GLib

from portal_bus import PATH, serve_portal

INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="SaveFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def main():
    chosen, asked_log = sys.argv[1], sys.argv[2]
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def call(connection, sender, path, interface, method, parameters, invocation):
        _parent, title, options = parameters.unpack()
        with open(asked_log, "a") as log:
            folder = bytes(options.get("current_folder", b"")).rstrip(b"\0").decode()
            log.write(f"{title}|{options.get('current_name', '')}|{folder}\n")
        token = options.get("handle_token", "t")
        request = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        invocation.return_value(GLib.Variant("(o)", (request,)))

        def respond():
            results = {"uris": GLib.Variant("as", [GLib.filename_to_uri(chosen, None)])}
            connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                                   GLib.Variant("(ua{sv})", (0, results)))
            return False

        GLib.timeout_add(200, respond)

    serve_portal(node, call, lambda *_: GLib.Variant("u", 3))


if __name__ == "__main__":
    main()
