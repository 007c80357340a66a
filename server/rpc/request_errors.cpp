#include "rpc/request_errors.h"

#include <grpcpp/grpcpp.h>

namespace tavrel::server {

namespace {

using grpc::experimental::InterceptionHookPoints;

class RequestErrors : public grpc::experimental::Interceptor {
public:
    explicit RequestErrors(const std::string& tooLarge) : m_tooLarge(tooLarge) {}

    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
    {
        // A request that could not be read reaches no handler: its message is missing.
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_MESSAGE) &&
            methods->GetRecvMessage() == nullptr)
            m_unreadable = true;
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_STATUS)) {
            const grpc::Status status = methods->GetSendStatus();
            if (status.error_code() == grpc::StatusCode::RESOURCE_EXHAUSTED &&
                status.error_message().rfind("Received message larger than max", 0) == 0)
                methods->ModifySendStatus(grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, m_tooLarge));
            else if (m_unreadable && status.error_code() == grpc::StatusCode::UNIMPLEMENTED)
                methods->ModifySendStatus(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                                                       "The server could not read this request: it is not a valid "
                                                       "message for this call."));
        }
        methods->Proceed();
    }

private:
    const std::string& m_tooLarge;
    bool m_unreadable = false;
};

std::string sizeText(int bytes)
{
    return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

}  // namespace

RequestErrorsFactory::RequestErrorsFactory(int maxMessageBytes)
    : m_tooLarge("This request is too large for the server (at most " + sizeText(maxMessageBytes) + ").")
{
}

grpc::experimental::Interceptor* RequestErrorsFactory::CreateServerInterceptor(grpc::experimental::ServerRpcInfo* info)
{
    // Every call of ours reads one request; streams from the client are none of ours.
    const auto type = info->type();
    if (type != grpc::experimental::ServerRpcInfo::Type::UNARY &&
        type != grpc::experimental::ServerRpcInfo::Type::SERVER_STREAMING)
        return nullptr;
    return new RequestErrors(m_tooLarge);
}

}  // namespace tavrel::server
