#pragma once
// The one web context that every view of the window server shares: ephemeral (nothing is
// written to disk), serving the embedded page under the "calmora" scheme. It exists only while
// a view does: WebKit's network process ends only once an ephemeral context is released.

#include <functional>

#include <webkit2/webkit2.h>

#include "ui/assets/asset_table.hpp"

namespace calmora::ui {

class PageContext {
public:
    // `current_view` names the window a WebDriver session starts in (automation builds only).
    PageContext(const AssetTable& assets, std::function<WebKitWebView*()> current_view);
    ~PageContext();
    PageContext(const PageContext&) = delete;
    PageContext& operator=(const PageContext&) = delete;

    // The shared context, made on first use. The caller's view keeps its own reference.
    WebKitWebContext* acquire();
    // Drops the server's reference once no view is left.
    void release();

    // Settings shared by every view, made on first use: a server that shows only natively drawn
    // windows never starts the web engine.
    WebKitSettings* settings();

private:
    static void serve_request(WebKitURISchemeRequest* request, gpointer self);
    static void grant_notifications(WebKitWebContext* context, gpointer self);

    const AssetTable& m_assets;
    std::function<WebKitWebView*()> m_current_view;
    WebKitWebContext* m_context = nullptr;
    WebKitSettings* m_settings = nullptr;
};

}  // namespace calmora::ui
