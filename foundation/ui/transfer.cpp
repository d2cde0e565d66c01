/*
 * Runs an HTTP transfer while a progress dialog shows its percentage and can cancel it.
 * RunTransferWithProgress creates the dialog and installs a progress function that passes
 * TransferPercent to the dialog and reports cancellation. It then performs the transfer with a
 * callback that pumps UI events. A scope guard always resets the transfer's progress setup and URL
 * and closes the dialog. An optional global probe, set by SetTransferProbe, can refuse a transfer
 * before it is set up.
 */
#include "foundation/ui/transfer.h"

#include "foundation/ui/progress_dialog.h"
#include "foundation/ui/ui_pump.h"

namespace {
// Empty by default, which lets every transfer proceed.
TransferProbe g_probe;
}  // namespace

void SetTransferProbe(TransferProbe probe) { g_probe = std::move(probe); }

int TransferPercent(double dlTotal, double dlNow, double ulTotal, double ulNow)
{
    // The larger total picks the direction, and an unknown total gives 0. Example: download 0 of
    // 2000 with upload 500 of 1000 reports the download, 0 percent; download total 0 with upload
    // 250 of 1000 reports 25.
    if (dlTotal > ulTotal)
        return dlTotal > 0 ? static_cast<int>(dlNow * 100 / dlTotal) : 0;
    return ulTotal > 0 ? static_cast<int>(ulNow * 100 / ulTotal) : 0;
}

int TransferProgressCallback(const wxWeakRef<CAppProgressDlg>& dialog, double dlTotal, double dlNow, double ulTotal,
                             double ulNow)
{
    // A non-zero result asks the transfer to stop, and here the dialog is already gone.
    if (!dialog)
        return 1;
    // A failed progress update also stops the transfer.
    if (!CAppProgressDlg::SetProgress(dialog, TransferPercent(dlTotal, dlNow, ulTotal, ulNow)))
        return 1;
    return dialog->TakeCancelRequest() ? 1 : 0;
}

int RunTransferWithProgress(wxWindow* parent, net::CHttpTransfer& transfer, const char* url, const wxString& caption,
                            const std::function<void()>& after)
{
    auto* created = new CAppProgressDlg(parent, caption);
    if (!created->IsCreated()) {
        delete created;
        return net::kTransferOutOfMemory;
    }
    // Weak, so the progress function and the guard read null if the dialog is destroyed during the
    // transfer.
    wxWeakRef<CAppProgressDlg> dialog(created);
    // Whatever happens, the handle loses what was set here and the dialog
    // closes.
    struct Finish {
        net::CHttpTransfer& transfer;
        wxWeakRef<CAppProgressDlg>& dialog;
        ~Finish()
        {
            transfer.EnableProgress(false);
            transfer.SetProgressFunction({});
            transfer.SetUrl(nullptr);
            if (dialog)
                dialog->CloseProgress();
        }
    } finish{transfer, dialog};
    // The dialog starts at zero before any byte moves.
    CAppProgressDlg::SetProgress(dialog, 0);

    // A non-zero probe result returns before any setup; the guard still closes the dialog.
    if (g_probe && g_probe() != 0)
        return net::kTransferCouldNotConnect;
    int result = transfer.SetProgressFunction([dialog](double dlTotal, double dlNow, double ulTotal, double ulNow) {
        // True asks the transfer to stop, mapping the callback's 1.
        return TransferProgressCallback(dialog, dlTotal, dlNow, ulTotal, ulNow) != 0;
    });
    if (result == net::kTransferOk)
        result = transfer.EnableProgress(true);
    if (result == net::kTransferOk)
        result = transfer.SetUrl(url);
    if (result != net::kTransferOk)
        return result;
    // The callback given to Perform pumps pending UI events.
    result = transfer.Perform([] { PumpPendingEvents(); });
    // after runs only once Perform has been called, whatever its result, and before the guard
    // closes the dialog.
    if (after)
        after();
    return result;
}

int RunUrlTransferWithProgress(wxWindow* parent, net::CHttpTransfer& transfer, const wxString& url,
                               const wxString& caption, const std::function<void()>& after)
{
    // The URL is percent-encoded from its UTF-8 form. The encoded string lives until
    // RunTransferWithProgress returns, and that function's guard clears the URL from the transfer.
    const std::string encoded = net::PercentEncodeUrl(url.utf8_string());
    return RunTransferWithProgress(parent, transfer, encoded.c_str(), caption, after);
}
