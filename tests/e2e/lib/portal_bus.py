"""What the tests' stand-in desktop portals share: owning the portal's name on the session bus."""
from gi.repository import Gio, GLib

PATH = "/org/freedesktop/portal/desktop"


def serve_portal(node, call, get_property):
    """Serves every interface of `node` at the portal's path until the name is lost."""

    def acquired(connection, name):
        for interface in node.interfaces:
            connection.register_object(PATH, interface, call, get_property, None)

    loop = GLib.MainLoop()
    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                     acquired, None, lambda *_: loop.quit())
    loop.run()
