#include "api/grpc_library.h"

#include <cstdlib>

#include <grpc/grpc.h>

void holdGrpcLibrary()
{
    static const bool held = [] {
        grpc_init();
        std::atexit([] { grpc_shutdown(); });
        return true;
    }();
    (void)held;
}
