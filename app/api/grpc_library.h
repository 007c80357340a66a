#pragma once

// Keeps the gRPC library initialised from the first call until the process exits, so that
// closing the last channel of a facade never tears gRPC down and up again.
void holdGrpcLibrary();
