#pragma once
// The errors of the watch link. The link itself lives in a later layer; the
// remote player needs to tell these apart, so they are declared here and the
// link uses this type as its own error code.

enum class ConnectivityManagerErrorCode { notReachable, noSession, watchNotActive, wrongSender };
