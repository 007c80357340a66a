#pragma once

#include <grpcpp/support/server_interceptor.h>

// Says what went wrong with a request body that does not parse as the method's message,
// which gRPC answers 12 with no text, and a client reads as "this server lacks the method".
// (A request larger than the listener takes gets gRPC's own 8 and sentence.)
namespace tavrel::server {

class RequestErrorsFactory : public grpc::experimental::ServerInterceptorFactoryInterface {
public:
    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info) override;
};

}  // namespace tavrel::server
