// The module `libcalmora-web-windows.so`: the window server's web windows, with WebKit. The
// server loads it for its first web window (ui/server/web_windows.hpp) and calls only the one
// function exported here; everything else in it is hidden.

#include <vector>

#include "ui/server/web_windows.hpp"
#include "ui/web/page_context.hpp"
#include "ui/web/page_window.hpp"
#include "ui/web/web_engine_tuning.hpp"

namespace calmora::ui {
namespace {

// Holds the shared web context and the windows made with it: a new window's view shares the
// web process of a live one, and a WebDriver session starts in one of them. The windows report
// to the server's observer themselves; each leaves the list as it is deleted.
class ModuleWebWindows final : public WebWindows {
public:
    explicit ModuleWebWindows(const AssetTable& assets)
        : m_assets(assets), m_context(assets, [this] { return automation_view(); }) {}

    Result<std::unique_ptr<ServerWindow>> create(const WebWindowSetup& setup, WebWindowObserver& observer) override {
        WebKitWebView* related_view = nullptr;
        for (const Held& held : m_windows)
            if ((related_view = held.window->view())) break;
        const protocol::WindowId id = setup.window_id;
        auto created =
            PageWindow::create({m_assets, id, setup.label, setup.options, m_context.acquire(), m_context.settings(),
                                related_view, setup.monitor, setup.placement, [this, id] { forget(id); }},
                               observer);
        if (!created) return Error{created.error()};
        m_windows.push_back({id, created->get()});
        return std::unique_ptr<ServerWindow>(std::move(*created));
    }

    void release() override { m_context.release(); }

private:
    struct Held {
        protocol::WindowId id;
        PageWindow* window;
    };

    void forget(protocol::WindowId id) {
        std::erase_if(m_windows, [id](const Held& held) { return held.id == id; });
    }

    // The view a WebDriver session starts in: the main window's, else any shown window's.
    WebKitWebView* automation_view() const {
        const PageWindow* chosen = nullptr;
        auto rank = [](const PageWindow& window) {
            return (window.is_visible() ? 2 : 0) + (window.label() == protocol::main_window_label ? 1 : 0);
        };
        for (const Held& held : m_windows)
            if (held.window->view() && (!chosen || rank(*held.window) > rank(*chosen))) chosen = held.window;
        return chosen ? chosen->view() : nullptr;
    }

    const AssetTable& m_assets;
    PageContext m_context;
    std::vector<Held> m_windows;
};

}  // namespace
}  // namespace calmora::ui

extern "C" __attribute__((visibility("default"))) calmora::ui::WebWindows* calmora_make_web_windows(
    const calmora::ui::AssetTable& assets) {
    calmora::ui::web_engine::start_without_gl();
    return new calmora::ui::ModuleWebWindows(assets);
}
