#include "rpc/request_errors.h"

#include <grpcpp/grpcpp.h>

namespace tavrel::server {

namespace {

using grpc::experimental::InterceptionHookPoints;

class RequestErrors : public grpc::experimental::Interceptor {
public:
    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
    {
        // A request that could not be read reaches no handler: its message is missing.
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_MESSAGE)
            && methods->GetRecvMessage() == nullptr)
            m_unreadable = true;
        if (m_unreadable && methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_STATUS)
            && methods->GetSendStatus().error_code() == grpc::StatusCode::UNIMPLEMENTED)
            methods->ModifySendStatus(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                                                   "The server could not read this request: it is not a valid "
                                                   "message for this call."));
        methods->Proceed();
    }

private:
    bool m_unreadable = false;
};

}  // namespace

grpc::experimental::Interceptor* RequestErrorsFactory::CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info)
{
    // Every call of ours reads one request; streams from the client are none of ours.
    const auto type = info->type();
    if (type != grpc::experimental::ServerRpcInfo::Type::UNARY
        && type != grpc::experimental::ServerRpcInfo::Type::SERVER_STREAMING)
        return nullptr;
    return new RequestErrors;
}

}  // namespace tavrel::server
