"""A stand-in XDG desktop portal on the session bus that offers only the appearance setting.

    fake_portal.py SCHEME [--legacy]

SCHEME is the org.freedesktop.appearance color-scheme value (0 no preference, 1 dark, 2 light).
--legacy plays a portal older than ReadOne: only Read, answering with a variant in a variant.
The test changes the value with

    gdbus call --session --dest org.freedesktop.portal.Desktop --object-path /org/freedesktop/portal/desktop \
        --method app.calmora.TestPortal.SetColorScheme 2

which answers and then emits SettingChanged, as a real portal does when the desktop's choice changes.
Run with /usr/bin/python3 (Debian's python3-gi).
"""
import sys

from gi.repository import Gio, GLib

from portal_bus import PATH, serve_portal

NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"

INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    %s
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="app.calmora.TestPortal">
    <method name="SetColorScheme"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""
READ_ONE = '<method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>'


def main():
    scheme = int(sys.argv[1])
    legacy = "--legacy" in sys.argv
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES % ("" if legacy else READ_ONE))
    state = {"scheme": scheme}

    def call(connection, sender, path, interface, method, parameters, invocation):
        value = GLib.Variant("u", state["scheme"])
        if method == "SetColorScheme":
            state["scheme"] = parameters.unpack()[0]
            invocation.return_value(None)
            connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                                   GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", state["scheme"]))))
            return
        namespace_, key = parameters.unpack()[:2] if method != "ReadAll" else (NAMESPACE, KEY)
        if method != "ReadAll" and (namespace_, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        elif method == "ReadOne":
            invocation.return_value(GLib.Variant("(v)", (value,)))
        elif method == "Read":
            # Older portals wrap the value once more; newer ones keep Read that way too.
            invocation.return_value(GLib.Variant("(v)", (GLib.Variant("v", value),)))
        else:
            invocation.return_value(GLib.Variant("(a{sa{sv}})", ({NAMESPACE: {KEY: value}},)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1 if legacy else 2)

    serve_portal(node, call, get_property)


if __name__ == "__main__":
    main()
