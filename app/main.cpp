// Quvarn215: the program. main() creates the application object and runs the start-up.
#include "Main.h"
#include "QvApplication.h"
#include "StartupServices.h"

int main(int argc, char** argv) {
    qv::QvApplication app(argc, argv);
    std::unique_ptr<qv::StartupServices> services = qv::CreateDefaultStartupServices();
    return qv::RunMainRoutine(*services);
}
