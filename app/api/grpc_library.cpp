#include "api/grpc_library.h"

#include <chrono>
#include <cstdlib>

#include <grpc/grpc.h>
#include <grpcpp/channel.h>
#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include "veltrum/console/v1/auth.grpc.pb.h"

namespace {

// grpc++ may run callback completions on one process-wide queue that it shuts down when the
// last channel using it goes, and starts again with the next; under AddressSanitizer that
// restart crashed inside gRPC when facades came and went. One channel that made a callback
// call and lives until exit keeps the queue up. Its call fails at once (deadline already
// passed) and it sends nothing anywhere.
void keepCallbackQueue()
{
    auto* channel = new std::shared_ptr<grpc::Channel>(
        grpc::CreateChannel("127.0.0.1:1", grpc::SslCredentials(grpc::SslCredentialsOptions())));
    auto* stub = veltrum::console::v1::AuthService::NewStub(*channel).release();
    auto* context = new grpc::ClientContext;
    context->set_deadline(std::chrono::system_clock::now());
    auto* request = new veltrum::console::v1::LogoutRequest;
    auto* response = new veltrum::console::v1::LogoutResponse;
    stub->async()->Logout(context, request, response, [](grpc::Status) {});
}

}  // namespace

void holdGrpcLibrary()
{
    static const bool held = [] {
        grpc_init();
        std::atexit([] { grpc_shutdown(); });
        keepCallbackQueue();
        return true;
    }();
    (void)held;
}
