#pragma once

#include "update/update_exception.h"

// An update manifest that cannot be trusted or read. The whole manifest is then ignored.
class ManifestException : public UpdateException {
public:
    using UpdateException::UpdateException;
};
