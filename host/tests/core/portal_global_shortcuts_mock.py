'''A stand-in for the desktop portal's GlobalShortcuts, for python-dbusmock.

Sessions, shortcuts bound through BindShortcuts (held across sessions, as a desktop keeps them),
ListShortcuts, the host registry's Register, and Press(id) on org.freedesktop.portal.Mock, which
sends Activated for the last session as a key press would. Each request answers with its Response
a moment after the call has returned, on the request's own object.
'''
import dbus
from gi.repository import GLib
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
REGISTRY_IFACE = 'org.freedesktop.host.portal.Registry'
MOCK_IFACE = 'org.freedesktop.portal.Mock'

state = {'requests': 0, 'session': None, 'bound': []}


def respond(mock, results):
    state['requests'] += 1
    path = f'{MAIN_OBJ}/request/mock/{state["requests"]}'
    mock.AddObject(path, REQUEST_IFACE, {}, [])

    def send():
        mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}', [dbus.UInt32(0), results])
        return False

    GLib.timeout_add(200, send)
    return dbus.ObjectPath(path)


def held():
    return dbus.Array([(s, {'description': d}) for s, d in state['bound']], signature='(sa{sv})')


def create_session(mock, options):
    state['session'] = dbus.ObjectPath(f'{MAIN_OBJ}/session/mock/{options["session_handle_token"]}')
    return respond(mock, {'session_handle': state['session']})


def list_shortcuts(mock, session, options):
    return respond(mock, {'shortcuts': held()})


def bind_shortcuts(mock, session, shortcuts, parent_window, options):
    known = {s for s, _ in state['bound']}
    for shortcut_id, shortcut_options in shortcuts:
        if shortcut_id not in known:
            state['bound'].append((str(shortcut_id), str(shortcut_options.get('description', ''))))
    return respond(mock, {'shortcuts': held()})


def press(mock, shortcut_id):
    mock.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}', [state['session'], shortcut_id, dbus.UInt64(0), {}])


def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'CreateSession', 'a{sv}', 'o', create_session)
    mock.AddMethod(MAIN_IFACE, 'ListShortcuts', 'oa{sv}', 'o', list_shortcuts)
    mock.AddMethod(MAIN_IFACE, 'BindShortcuts', 'oa(sa{sv})sa{sv}', 'o', bind_shortcuts)
    mock.AddMethod(REGISTRY_IFACE, 'Register', 'sa{sv}', '', '')
    mock.AddMethod(MOCK_IFACE, 'Press', 's', '', press)
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))
