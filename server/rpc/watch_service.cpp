/*
 * Hands each Watch call on to WatchStream, whose open() supplies the reactor that gRPC then
 * drives.
 */
#include "rpc/watch_service.h"

#include "watch/watch_stream.h"

namespace tavrel::server {

grpc::ServerWriteReactor<veltrum::epg::v1::ChangeEvent>*
WatchService::Watch(grpc::CallbackServerContext* context, const veltrum::epg::v1::WatchRequest* request)
{
    return WatchStream::open(m_env, context, request);
}

}  // namespace tavrel::server
