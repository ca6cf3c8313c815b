/*
 * Mixes timer-driven frame animation into a toolkit label or button. Layout attributes fill a
 * SequenceFrames, and DoInit or Start arms timer 2100 on the control's paint manager. On each
 * Timer event, SequenceFrames::Next picks a frame, whose file becomes the background image before
 * a repaint, or it ends the sequence and the timer is killed. The label kills its timer when
 * destroyed; the button starts with a 60 ms period and bouncing play.
 */
#pragma once

#include <memory>
#include <string_view>

#include "toolkit/button.h"
#include "toolkit/label.h"
#include "toolkit/paint_manager.h"
#include "toolkit/text.h"
#include "ui/SequenceFrames.h"

// A control that plays numbered frames as its background image on timer 2100.
template <class Base>
class SequenceControl : public Base {
public:
    // DoEvent does not check this id, so any Timer event the control receives advances one frame.
    static constexpr unsigned kTimerId = 2100;

    virtual void SetSequenceImage(std::wstring pattern) { m_frames.pattern = std::move(pattern); }
    virtual const std::wstring& GetSequenceImage() const { return m_frames.pattern; }
    virtual void SetFrameCount(uint32_t count) { m_frames.count = count; }
    virtual uint32_t GetFrameCount() const { return m_frames.count; }
    // Does not re-arm a timer that is already running; the new period is passed to SetTimer only
    // at the next Start or DoInit.
    virtual void SetFrameSpan(uint32_t period) { m_frames.period = period; }
    virtual uint32_t GetFrameSpan() const { return m_frames.period; }

    const SequenceFrames& GetFrames() const { return m_frames; }

    // Rewinds and runs; a running sequence keeps its period.
    void Start() {
        m_frames.current = 0;
        // Without a manager nothing is armed, and DoInit later arms the timer only when autostart
        // is set.
        if (this->m_manager) this->m_manager->SetTimer(this, kTimerId, m_frames.period);
    }
    void Stop() {
        if (this->m_manager) this->m_manager->KillTimer(this, kTimerId);
    }

    void SetAttribute(std::wstring_view name, std::wstring_view value) override {
        using toolkit::EqualsNoCase;
        // The image pattern name is matched with exact case, unlike the other attributes. For the
        // flags, any value other than exactly "false" turns them on, so "0" or "False" still
        // enables loop, autostart or bounce.
        if (name == L"sequencebkimage")
            m_frames.pattern = value;
        else if (EqualsNoCase(name, L"sequencecount"))
            m_frames.count = static_cast<uint32_t>(toolkit::ToInt(value));
        else if (EqualsNoCase(name, L"sequencespan"))
            m_frames.period = static_cast<uint32_t>(toolkit::ToInt(value));
        else if (EqualsNoCase(name, L"sequenceloop"))
            m_frames.loop = value != L"false";
        else if (EqualsNoCase(name, L"autostart"))
            m_frames.autoStart = value != L"false";
        else if (EqualsNoCase(name, L"sequenceround"))
            m_frames.bounce = value != L"false";
        else
            Base::SetAttribute(name, value);
    }

    void DoInit() override {
        // The timer is armed before the base initialises. No frame is set until the first tick,
        // one period later.
        if (m_frames.autoStart && this->m_manager) this->m_manager->SetTimer(this, kTimerId, m_frames.period);
        Base::DoInit();
    }

    void DoEvent(toolkit::Event& event) override {
        // The base sees every event first; only then does a timer event advance the frames.
        Base::DoEvent(event);
        if (event.type != toolkit::EventType::Timer) return;
        uint32_t shown = 0;
        switch (m_frames.Next(shown)) {
            // With no pattern the timer keeps running, so a pattern set later starts playing
            // without another Start.
            case SequenceFrames::Step::Idle:
                return;
            case SequenceFrames::Step::Stop:
                // Reached only with loop off. Next has already rewound `current`, so a later Start
                // plays again from frame 0.
                Stop();
                return;
            case SequenceFrames::Step::Show:
                break;
        }
        // A pattern FormatInteger rejects clears the background image instead of keeping the last
        // frame.
        this->SetBkImage(m_frames.FramePath(shown).value_or(L""));
        this->Invalidate();
    }

protected:
    SequenceFrames m_frames;
};

class CSequenceLabelUI final : public SequenceControl<toolkit::Label> {
public:
    CSequenceLabelUI() = default;
    // Kills its timer on destruction when attached to a manager; the button has no such
    // destructor.
    ~CSequenceLabelUI() override { Stop(); }
    std::wstring_view GetClass() const override { return L"SequenceLabel"; }
    void* GetInterface(std::wstring_view name) override {
        return name == L"SequenceLabel" ? this : SequenceControl<toolkit::Label>::GetInterface(name);
    }
};

class CSequenceButtonUI final : public SequenceControl<toolkit::Button> {
public:
    CSequenceButtonUI() {
        // These defaults are set before any layout attribute, which can override them. With 5
        // frames, bouncing play shows 0,1,2,3,4,3,2,1,0,1,…
        m_frames.period = 60;
        m_frames.bounce = true;
    }
    std::wstring_view GetClass() const override { return L"SequenceButton"; }
    void* GetInterface(std::wstring_view name) override {
        return name == L"SequenceButton" ? this : SequenceControl<toolkit::Button>::GetInterface(name);
    }
};

// The main window's control factory: the two sequence classes, by class name
// in any letter case; null for anything else.
std::unique_ptr<toolkit::Control> CreateSequenceControl(std::wstring_view className);
