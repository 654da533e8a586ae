#include "core/app/application.hpp"
#include "core/base/log.hpp"

int main(int argc, char** argv) {
    calmora::log::install_stderr_writer();
    return calmora::app::run(argc, argv);
}
