/*
 * Appends a word to Log for each create, key, close and lost-window call it receives, so that a
 * test can check their order or count them.
 */
#pragma once
// A form that records what the application does to it.

#include "vcl/app/Forms.h"
#include "vcl/core/SysUtils.h"

#include <string>
#include <vector>

struct TProbeForm : TForm {
    explicit TProbeForm(bool throwOnCreate = false) : FThrowOnCreate(throwOnCreate) {
        OnWindowLost = [this] { Log.push_back("lost"); };
    }

    void FormCreate() override {
        Log.push_back("create");
        // The entry is logged before the throw, so a failed creation still shows.
        if (FThrowOnCreate) throw EConvertError("'abc' is not a valid integer value");
    }
    void FormKeyDown(WORD& key, TShiftState shift) override {
        Log.push_back("key");
        LastKey = key;
        LastShift = shift;
    }
    void FormClose(TCloseAction& action) override {
        Log.push_back("close");
        // Answers are used up front to back, one per close; with none left, action keeps the
        // caller's value.
        if (!CloseAnswers.empty()) {
            action = CloseAnswers.front();
            CloseAnswers.erase(CloseAnswers.begin());
        }
    }

    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& entry : Log) n += entry == what;
        return n;
    }

    std::vector<std::string> Log;
    std::vector<TCloseAction> CloseAnswers;
    WORD LastKey = 0;
    TShiftState LastShift;

private:
    bool FThrowOnCreate;
};
