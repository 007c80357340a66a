/*
 * Adds the app's identity header to outgoing calls and reports what the server sent back. gRPC
 * asks the factory for an interceptor per call and runs Intercept at several stages of that call;
 * each run handles the hook points it knows and then lets the call go on. Response metadata is
 * copied, posted to the UI thread and handed to the observer there.
 */
#include "api/update_channel.h"

#include <grpcpp/support/client_interceptor.h>

#include "api/call_observer.h"
#include "api/ui_thread.h"
#include "update/app_identity.h"

namespace {

using grpc::experimental::InterceptionHookPoints;

CallMetadata copyMetadata(const std::multimap<grpc::string_ref, grpc::string_ref>* map)
{
    // The map's string_refs only point at bytes gRPC holds, so they are copied by explicit length;
    // a null map gives an empty copy.
    CallMetadata copy;
    if (!map)
        return copy;
    for (const auto& [key, value] : *map)
        copy.insert(QByteArray(key.data(), qsizetype(key.size())), QByteArray(value.data(), qsizetype(value.size())));
    return copy;
}

// Hook points run on gRPC threads: the metadata is copied there and read on the UI thread.
void deliver(CallObserver::Part part, CallMetadata metadata)
{
    postToUiThread([part, metadata = std::move(metadata)] {
        // Asked again here, because the observer may have changed since the work was posted.
        if (auto* observer = CallObserver::installed())
            observer->observeCall(part, metadata);
    });
}

class UpdateChannelInterceptor : public grpc::experimental::Interceptor {
public:
    void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
    {
        if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_INITIAL_METADATA))
            methods->GetSendInitialMetadata()->emplace(kAppHeader, appHeaderValue());

        // Without an observer the copying is skipped, while the header above is still sent.
        if (CallObserver::installed()) {
            if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_INITIAL_METADATA))
                deliver(CallObserver::Part::Headers, copyMetadata(methods->GetRecvInitialMetadata()));
            if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::POST_RECV_STATUS)) {
                CallMetadata trailers = copyMetadata(methods->GetRecvTrailingMetadata());
                // gRPC keeps these two out of the trailer map; rebuild them from the status.
                if (const grpc::Status* status = methods->GetRecvStatus()) {
                    trailers.replace("grpc-status", QByteArray::number(int(status->error_code())));
                    trailers.replace("grpc-message", percentEncodeGrpcMessage(status->error_message()));
                }
                deliver(CallObserver::Part::Trailers, std::move(trailers));
            }
        }
        // Each batch has to be passed on, or the call would hang at this stage.
        methods->Proceed();
    }
};

class UpdateChannelInterceptorFactory : public grpc::experimental::ClientInterceptorFactoryInterface {
public:
    grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) override
    {
        // gRPC takes ownership and deletes it with the call.
        return new UpdateChannelInterceptor;
    }
};

}  // namespace

std::string appHeaderValue()
{
    // Computed once, on the first call, even when several threads arrive together.
    static const std::string value = AppIdentity::current().header().toStdString();
    return value;
}

std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> createUpdateChannelInterceptor()
{
    return std::make_unique<UpdateChannelInterceptorFactory>();
}

QByteArray percentEncodeGrpcMessage(const std::string& message)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(qsizetype(message.size()));
    // Unsigned, so that bytes from 0x80 up give a table index of 8 to 15 and not a negative one;
    // "5%" followed by a newline becomes "5%25%0A".
    for (unsigned char c : message) {
        if (c >= 0x20 && c <= 0x7e && c != '%') {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
    return out;
}
