// An expectation for the modal "Extra Functions" dialog: runs `act` on the
// dialog in place of the user while it is "shown"; the hook calls it instead
// of running the modal loop.
#ifndef PAIRVEX_EXPECTEXTRA_H
#define PAIRVEX_EXPECTEXTRA_H

#include <functional>

#include <wx/testing.h>

#include "dialogs/Extra.h"

template <>
class wxExpectModal<Extra> : public wxExpectModalBase<Extra> {
public:
    explicit wxExpectModal(std::function<void(Extra*)> act) : m_act(std::move(act)) {}

protected:
    int OnInvoked(Extra* dlg) const override
    {
        m_act(dlg);
        return wxID_OK;
    }

private:
    std::function<void(Extra*)> m_act;
};

#endif
