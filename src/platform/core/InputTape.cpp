/*
 * Stores frames as runs that point into one shared list of inputs, with script texts in a third
 * list. Recording goes through beginFrame() and then note(), and loading through addRun() and
 * addFrame(); nextFrame() then walks the runs while inputsOf() and has() look at the frame it last
 * handed out. Runs, inputs and texts all stay in arrival order, which lets dropBefore() cut the
 * front off each list and shift the remaining indexes.
 */
#include "InputTape.h"

#include <algorithm>
#include <cstring>

namespace brunthe {

InputTape* InputTape::active_ = nullptr;

namespace {
// Time steps compare by their bits: a run holds one exact value.
bool sameStep(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The previous frame is closed first, so when the tape is full the notes of the refused frame are
// ignored instead of landing in the last kept one.
void InputTape::beginFrame(double dt) {
    open_ = false;
    if (full_) return;
    if (frames_ >= limit_) {
        full_ = true;
        return;
    }
    ++frames_;
    open_ = true;
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // Only a quiet run can grow: four frames of equal step without input make one entry with
        // frames = 4. The last test keeps the 32-bit count from wrapping to 0.
        if (last.inputs == 0 && sameStep(last.dt, dt) && last.frames < ~std::uint32_t{0}) {
            ++last.frames;
            return;
        }
    }
    // firstInput is set even for a quiet run, because note() may add inputs to it later and
    // dropBefore() reads it as a cut position.
    runs_.push_back({dt, 1, static_cast<std::uint32_t>(inputs_.size()), 0});
}

void InputTape::note(const TapeInput& in) {
    if (mode_ != Mode::Record || !open_ || runs_.empty()) return;
    Run* r = &runs_.back();
    // With 5 quiet frames in the run, the first input leaves 4 there and opens a run of 1 for the
    // current frame. Later inputs of the frame find frames == 1 and join it.
    if (r->frames > 1) {
        // The frame leaves the run of quiet frames before it.
        --r->frames;
        runs_.push_back({r->dt, 1, static_cast<std::uint32_t>(inputs_.size()), 0});
        // push_back may have moved the runs, so the pointer is taken again.
        r = &runs_.back();
    }
    keep(in);
    ++r->inputs;
}

void InputTape::keep(const TapeInput& in) {
    std::uint32_t text = 0;
    if (in.kind == TapeInput::Kind::Script) {
        text = static_cast<std::uint32_t>(texts_.size());
        texts_.emplace_back(in.name, in.value);
    }
    inputs_.push_back({in.kind, in.held, in.code, in.x, in.y, text});
}

TapeInput InputTape::input(std::size_t i) const {
    const Kept& k = inputs_[i];
    TapeInput in = TapeInput::of(k.kind, k.held, k.code, k.x, k.y);
    if (k.kind == TapeInput::Kind::Script) {
        in.name = texts_[k.text].first;
        in.value = texts_[k.text].second;
    }
    return in;
}

// Does not merge with the run before it, even when the step is the same.
void InputTape::addRun(double dt, std::uint32_t frames) {
    if (frames == 0) return;
    runs_.push_back({dt, frames, static_cast<std::uint32_t>(inputs_.size()), 0});
    frames_ += frames;
}

void InputTape::addFrame(double dt, std::vector<TapeInput> inputs) {
    // The run is added before its inputs are kept, so inputs_.size() is still the index of the
    // first one.
    runs_.push_back({dt, 1, static_cast<std::uint32_t>(inputs_.size()), static_cast<std::uint32_t>(inputs.size())});
    for (auto& in : inputs) keep(in);
    ++frames_;
}

// inRun_ counts the frames already handed out from run_. Past the end, currentRun_ gets an index
// no run has, so inputsOf() returns nothing and has() returns false.
bool InputTape::nextFrame(double& dt) {
    while (run_ < runs_.size() && inRun_ >= runs_[run_].frames) {
        ++run_;
        inRun_ = 0;
    }
    if (run_ >= runs_.size()) {
        currentRun_ = ~std::size_t{0};
        return false;
    }
    dt = runs_[run_].dt;
    currentRun_ = run_;
    ++inRun_;
    ++played_;
    return true;
}

std::vector<TapeInput> InputTape::inputsOf(TapeInput::Phase phase) const {
    std::vector<TapeInput> out;
    if (currentRun_ >= runs_.size()) return out;
    const Run& r = runs_[currentRun_];
    for (std::uint32_t i = 0; i < r.inputs; ++i) {
        TapeInput in = input(r.firstInput + i);
        if (in.phase() == phase) out.push_back(std::move(in));
    }
    return out;
}

bool InputTape::has(TapeInput::Kind kind, int code) const {
    if (currentRun_ >= runs_.size()) return false;
    const Run& r = runs_[currentRun_];
    for (std::uint32_t i = 0; i < r.inputs; ++i) {
        const Kept& k = inputs_[r.firstInput + i];
        if (k.kind == kind && k.code == code) return true;
    }
    return false;
}

void InputTape::rewind() {
    run_ = 0;
    inRun_ = 0;
    currentRun_ = ~std::size_t{0};
    played_ = 0;
}

// With runs of 5, 1 and 4 frames, slice(3, 4) takes 2 frames from the first, 1 from the second and
// 1 from the third. The copy has its own inputs and texts.
InputTape InputTape::slice(std::uint64_t first, std::uint64_t count) const {
    InputTape out(Mode::Play);
    std::uint64_t at = 0;
    for (const Run& r : runs_) {
        if (count == 0) break;
        std::uint64_t end = at + r.frames;
        if (end > first) {
            std::uint64_t from = std::max(at, first);
            auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(end - from, count));
            if (r.inputs == 0) {
                out.addRun(r.dt, n);
            } else {
                std::vector<TapeInput> ins;
                for (std::uint32_t i = 0; i < r.inputs; ++i) ins.push_back(input(r.firstInput + i));
                out.addFrame(r.dt, std::move(ins));
            }
            count -= n;
        }
        at = end;
    }
    return out;
}

// With quiet runs of 3 and 5 frames, dropBefore(4) removes the first run and leaves 4 frames in
// the second.
void InputTape::dropBefore(std::uint64_t first) {
    if (first == 0) return;
    if (first >= frames_) {
        clear();
        return;
    }
    std::uint64_t seen = 0;
    std::size_t cut = 0;
    while (cut < runs_.size() && seen + runs_[cut].frames <= first) seen += runs_[cut++].frames;
    // The run holding frame `first` keeps only its frames from there (a run that
    // has inputs is one frame long, so it is never cut in the middle).
    if (cut < runs_.size()) runs_[cut].frames -= static_cast<std::uint32_t>(first - seen);
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(cut));
    // Inputs before the first remaining run's firstInput belong to dropped runs; this holds for a
    // quiet run too, whose firstInput is where the next input would go.
    std::uint32_t dropInputs = runs_.empty() ? static_cast<std::uint32_t>(inputs_.size()) : runs_.front().firstInput;
    // Scripted texts are kept in input order, so the dropped inputs' are the first ones.
    std::uint32_t dropTexts = 0;
    for (std::uint32_t i = 0; i < dropInputs; ++i) dropTexts += inputs_[i].kind == TapeInput::Kind::Script;
    inputs_.erase(inputs_.begin(), inputs_.begin() + dropInputs);
    texts_.erase(texts_.begin(), texts_.begin() + dropTexts);
    // The indexes count from the start of lists that have just become shorter, so each moves down
    // by the number removed.
    for (Run& r : runs_) r.firstInput -= dropInputs;
    for (Kept& k : inputs_)
        if (k.kind == TapeInput::Kind::Script) k.text -= dropTexts;
    frames_ -= first;
    // Frames were freed, so recording may go on; beginFrame() checks the limit again. Playback
    // returns to the start because its old position no longer fits the runs.
    full_ = false;
    rewind();
}

// The mode and the frame limit are kept.
void InputTape::clear() {
    runs_.clear();
    inputs_.clear();
    texts_.clear();
    frames_ = 0;
    full_ = false;
    open_ = false;
    rewind();
}

// Counts reserved capacity, not just the used part. The texts_[0] inside sizeof is not evaluated,
// so an empty list is fine.
std::size_t InputTape::bytes() const {
    std::size_t n = runs_.capacity() * sizeof(Run) + inputs_.capacity() * sizeof(Kept) +
                    texts_.capacity() * sizeof(texts_[0]);
    for (auto& [name, value] : texts_) n += name.capacity() + value.capacity();
    return n;
}

}  // namespace brunthe
