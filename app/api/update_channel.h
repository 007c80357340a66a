#pragma once

#include <memory>
#include <string>

#include <QByteArray>

namespace grpc::experimental {
class ClientInterceptorFactoryInterface;
}

// The hook every channel is built with: each call carries the app's identity header, and
// the response headers and trailers of each call go to the installed CallObserver.

// "x-veltrum-app": "<id>/<version>+<build>" of this build.
inline constexpr const char* kAppHeader = "x-veltrum-app";
std::string appHeaderValue();

std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface> createUpdateChannelInterceptor();

// A status message as it travels in "grpc-message": printable ASCII but '%' as is, every
// other byte as %XX.
QByteArray percentEncodeGrpcMessage(const std::string& message);
