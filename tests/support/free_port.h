#pragma once

// freeLoopbackPort(): a TCP port on 127.0.0.1 that nothing listens on right now (the
// kernel's choice). Another process may take it before you bind it, so bind soon.

#include <QHostAddress>
#include <QTcpServer>

namespace testsupport {

inline int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace testsupport
