#include "foundation/common/transfer_error.h"

#include "platform/net/transfer_result.h"

wxString GetTransferErrorText(int code) { return net::TransferResultText(code); }
