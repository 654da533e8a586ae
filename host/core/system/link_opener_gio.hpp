#pragma once
// Opening addresses on Linux desktops: GIO's default handler for the address's scheme (as set in
// mimeapps.list), or, inside a Flatpak sandbox, the desktop portal's OpenURI, which asks the
// host system to open it.

#include "core/system/link_opener.hpp"

typedef struct _GCancellable GCancellable;

namespace calmora::system {

class GioLinkOpener final : public LinkOpener {
public:
    enum class Route { default_handler, desktop_portal };

    // The route that fits this process: the portal when /.flatpak-info exists.
    GioLinkOpener();
    explicit GioLinkOpener(Route route);
    ~GioLinkOpener() override;
    GioLinkOpener(const GioLinkOpener&) = delete;
    GioLinkOpener& operator=(const GioLinkOpener&) = delete;

    // `done` runs on the main context; not at all for a call still under way when the opener is
    // destroyed.
    void open(const std::string& address, std::function<void(Status)> done) override;

    Route route() const { return m_route; }

private:
    Route m_route;
    GCancellable* m_cancellable;
};

}  // namespace calmora::system
