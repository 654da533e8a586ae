#pragma once
// How the window server runs WebKit for pages as small as ours: drawn in software and run by
// JavaScriptCore's interpreter. A GL compositor (llvmpipe where no GPU is used) and the JIT each
// cost more memory and CPU than they give for a page that changes one line of text a second.

#include <webkit2/webkit2.h>

namespace calmora::ui::web_engine {

// Sets the web process's JavaScriptCore options through the environment it inherits; called
// before the first web context exists. A value already in the environment is kept, so a
// developer can turn the JIT back on with JSC_useJIT=1.
void prepare_environment();

// The rendering settings every view shares.
void configure(WebKitSettings* settings);

}  // namespace calmora::ui::web_engine
