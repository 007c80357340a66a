// Says what went wrong with a request that gRPC refused before any handler saw it: one
// larger than the listener takes, or a body that does not parse as the method's message
// (which gRPC answers 12 with no text, and a client reads as "this server lacks the
// method").
#pragma once

#include <grpcpp/support/server_interceptor.h>

#include <string>

namespace tavrel::server {

class RequestErrorsFactory : public grpc::experimental::ServerInterceptorFactoryInterface {
public:
    // `maxMessageBytes`: the listener's limit, named in the refusal.
    explicit RequestErrorsFactory(int maxMessageBytes);
    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info) override;

private:
    std::string m_tooLarge;
};

}  // namespace tavrel::server
