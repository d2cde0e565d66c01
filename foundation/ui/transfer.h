#pragma once
// One network transfer under a cancellable progress dialog.
//
// The caller prepares the transfer handle (write function, headers, post
// data; the URL aside) and runs it here: the dialog shows the percentage of
// the download (or of the upload when that is the larger), Cancel ends the
// transfer with result 42, and the caller gets the network library's result
// synchronously, as from one call. Everything runs on the UI thread: the
// transfer handles the program's events while it waits, so other windows
// keep working while the dialog's parent is disabled and the main window
// refuses commands. A parent closed meanwhile takes the dialog with it and
// ends the transfer the same way as Cancel.
//
// Before each transfer an optional probe may veto it (result 7, nothing
// transferred); there is none unless the application installs one.
//
// UI thread only.

#include <functional>

#include <wx/string.h>
#include <wx/weakref.h>

#include "platform/net/http_transfer.h"

class wxWindow;
class CAppProgressDlg;

// A probe asked before every transfer: TRUE (nonzero) skips the transfer,
// which then ends with result 7 (could not connect).
using TransferProbe = std::function<int()>;
void SetTransferProbe(TransferProbe probe);

// The percentage of a transfer's progress: of the download when its total
// is larger than the upload's, else of the upload; 0 while the total is 0.
int TransferPercent(double dlTotal, double dlNow, double ulTotal, double ulNow);

// The progress function of a transfer: moves the dialog to the percentage
// and answers 1 (abort) when the dialog is gone or Cancel was pressed since
// the last call (clearing that request), else 0.
int TransferProgressCallback(const wxWeakRef<CAppProgressDlg>& dialog, double dlTotal, double dlNow, double ulTotal,
                             double ulNow);

// Runs the transfer to the URL (UTF-8) under a progress dialog with the
// caption. after, when given, runs once the transfer ran, whatever its
// result (not when the dialog could not be made, the probe vetoed or an
// option could not be set). The progress function, its reporting and the
// URL are cleared on the handle afterwards; the caller's other options stay.
// Results: 27 when the dialog could not be made, 7 when the probe vetoed,
// else the network library's result (42 cancelled).
int RunTransferWithProgress(wxWindow* parent, net::CHttpTransfer& transfer, const char* url, const wxString& caption,
                            const std::function<void()>& after = {});

// The same for a URL given as text: sent as UTF-8 with percent-encoding.
int RunUrlTransferWithProgress(wxWindow* parent, net::CHttpTransfer& transfer, const wxString& url,
                               const wxString& caption, const std::function<void()>& after = {});
