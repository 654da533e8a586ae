/*
 * Sets up logging and translation before the application runs, then returns its exit code.
 */
#include "core/app/application.hpp"
#include "core/base/log.hpp"
#include "core/base/translation.hpp"

int main(int argc, char** argv) {
    calmora::log::install_stderr_writer();
    calmora::translation::start();
    return calmora::app::run(argc, argv);
}
