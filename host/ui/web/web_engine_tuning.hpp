#pragma once
// How the window server runs WebKit for pages as small as ours: drawn in software and run by
// JavaScriptCore's interpreter. A GL compositor (llvmpipe where no GPU is used) and the JIT each
// cost more memory and CPU than they give for a page that changes one line of text a second.

#include <webkit2/webkit2.h>

namespace calmora::ui::web_engine {

// Makes every later EGL call of this process find no display, before WebKit's first: the web
// process draws each page in software and hands the frames over in shared memory, so WebKit's EGL
// set-up at the first view would only load the system's GL driver here (with Mesa, its software
// rasterizer and LLVM: about 80 ms and 10 MiB of relocated code). The environment is put back at
// once, so that a web process sets up EGL as WebKit needs.
void start_without_gl();

// Sets the web process's JavaScriptCore options through the environment it inherits; called
// before the first web context exists. A value already in the environment is kept, so a
// developer can turn the JIT back on with JSC_useJIT=1.
void prepare_environment();

// The rendering settings every view shares.
void configure(WebKitSettings* settings);

// A web context that keeps nothing on disk and costs a still page as little as WebKit allows:
// its processes check the memory they use seldom, and each web process loads the module beside
// this program that stops WebKit's allocator scavenger there once the page has settled; this
// process stops its own the same way.
WebKitWebContext* new_context();

}  // namespace calmora::ui::web_engine
