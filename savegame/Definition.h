#pragma once

// The definition of the codec: the decoder, the block coder, both checksums
// and the trailer rule, one byte and one state change at a time, exactly as
// the saved-game format describes them. Nothing in the program runs this
// code; the codec in Decoder.cpp, Encoder.cpp and Checksums.cpp must give
// the same bytes and the same progress calls on every input, and the tests
// and fuzzers compare the two.

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace qmv::definition {

// The values of Progress at each call of RedrawProgress.
struct ProgressLog {
    std::vector<float> values;
};

// The decoder: blocks while more than 4 bytes remain; a read at the end reads
// nothing and leaves the data byte as it was. The data goes into out, whose
// storage a caller may reuse from one file to the next.
inline void Decode(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, ProgressLog* log = nullptr) {
    out.clear();
    const int64_t size = static_cast<int64_t>(in.size());
    int64_t pos = 0;
    uint8_t data = 0;
    auto readByte = [&]() {
        if (pos < size)
            data = in[pos++];
    };
    int counter = 0;
    while (pos < size - 4) {
        readByte();
        const auto c = static_cast<int8_t>(data);
        if (c >= 0) {
            for (int k = 0; k < c + 1; ++k) {
                readByte();
                out.push_back(data);
            }
        } else {
            readByte();
            for (int k = 0; k < 1 - c; ++k)
                out.push_back(data);
        }
        ++counter;
        if (counter > 1000) {
            if (log)
                log->values.push_back(static_cast<float>(double(pos) / double(size)));
            counter = 0;
        }
    }
}

inline std::vector<uint8_t> Decode(const std::vector<uint8_t>& in, ProgressLog* log = nullptr) {
    std::vector<uint8_t> out;
    Decode(in, out, log);
    return out;
}

// FileChecksum of all the bytes: add into the low byte, then rotate by 3.
inline uint32_t FileChecksum(const std::vector<uint8_t>& bytes) {
    uint32_t s = 0;
    for (uint8_t b : bytes) {
        s = (s & 0xFFFFFF00u) | ((s + b) & 0xFFu);
        s = (s << 3) | (s >> 29);
    }
    return s;
}

// DataChecksum of the decoded data less its last 4 bytes (the inner value):
// rotate by 13, then add into the low byte.
inline uint32_t DataChecksum(const std::vector<uint8_t>& bytes) {
    uint32_t s = 49;
    for (int64_t i = 0; i < static_cast<int64_t>(bytes.size()) - 4; ++i) {
        s = (s << 13) | (s >> 19);
        s = (s & 0xFFFFFF00u) | ((s + bytes[size_t(i)]) & 0xFFu);
    }
    return s;
}

// The extension test: the last "." after the last separator, and the first
// three characters after it, upper-cased, are "TD4".
inline bool IsTD4(const std::string& name) {
    size_t sep = name.find_last_of("\\:/");
    std::string file = sep == std::string::npos ? name : name.substr(sep + 1);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = file.substr(dot + 1);
    for (auto& ch : ext)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return ext.substr(0, 3) == "TD4";
}

// The block coder: its state between two input bytes, and what it does
// with the next one.
class BlockCoderDefinition {
public:
    explicit BlockCoderDefinition(std::vector<uint8_t>& out) : out_(out) {}

    void Take(uint8_t x) {
        if (state_ == Idle && literal_ == 0) {
            pending_[1] = x;
            literal_ = 1;
            run_ = 1;
        } else if (state_ == Idle) {
            if (x == pending_[1]) {
                state_ = Run;
                run_ = 2;
            } else {
                state_ = Literal;
                literal_ = 2;
                pending_[2] = x;
            }
        } else if (state_ == Run) {
            TakeInRun(x);
        } else {
            TakeInLiteral(x);
        }
    }

    void Flush() {
        if (state_ == Run)
            WriteBlock(Run, run_);
        else if (state_ == Literal)
            WriteBlock(Literal, literal_);
        else if (literal_ == 1)
            WriteBlock(Literal, 1);
    }

private:
    enum State { Idle, Run, Literal };

    void TakeInRun(uint8_t x) {
        if (x == pending_[1]) {
            if (++run_ == 125)
                WriteAndStartAfresh(Run, 125);
        } else {
            WriteBlock(Run, run_);
            state_ = Idle;
            pending_[1] = x;
            literal_ = 1;
            run_ = 1;
        }
    }
    void TakeInLiteral(uint8_t x) {
        if (x == pending_[literal_]) {
            --literal_;
            WriteBlock(Literal, literal_);
            state_ = Run;
            pending_[1] = x;
            literal_ = 1;
            run_ = 2;
        } else {
            pending_[++literal_] = x;
            if (literal_ == 125)
                WriteAndStartAfresh(Literal, 125);
        }
    }
    void WriteAndStartAfresh(State kind, int count) {
        WriteBlock(kind, count);
        state_ = Idle;
        literal_ = 0;
        run_ = 0;
    }
    void WriteBlock(State kind, int count) {
        if (kind == Run) {
            out_.push_back(static_cast<uint8_t>(1 - count));
            out_.push_back(pending_[1]);
        } else {
            out_.push_back(static_cast<uint8_t>(count - 1));
            for (int k = 1; k <= count; ++k)
                out_.push_back(pending_[k]);
        }
    }

    std::vector<uint8_t>& out_;
    State state_ = Idle;
    uint8_t pending_[126] = {};
    int literal_ = 0, run_ = 0;
};

// The block coder alone: the blocks and the final flush, without the inner
// value and the trailer, into out.
inline void CodeBlocks(const std::vector<uint8_t>& data, std::vector<uint8_t>& out, ProgressLog* log = nullptr) {
    out.clear();
    BlockCoderDefinition coder(out);
    int counter = 0;
    size_t position = 0;
    for (uint8_t x : data) {
        ++position;
        coder.Take(x);
        if (++counter > 5000) {
            if (log)
                log->values.push_back(static_cast<float>(double(position) / double(data.size())));
            counter = 0;
        }
    }
    coder.Flush();
}

inline std::vector<uint8_t> CodeBlocks(const std::vector<uint8_t>& data, ProgressLog* log = nullptr) {
    std::vector<uint8_t> out;
    CodeBlocks(data, out, log);
    return out;
}

// The whole encoder, into out; data is updated with its refreshed inner
// value.
inline void Encode(std::vector<uint8_t>& data, const std::string& name, std::vector<uint8_t>& out,
                   ProgressLog* log = nullptr) {
    uint32_t inner = 0;
    if (data.size() >= 4) {
        const size_t at = data.size() - 4;
        inner = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                uint32_t(data[at + 3]) << 24;
        if (inner != 0) {
            inner = DataChecksum(data);
            for (int k = 0; k < 4; ++k)
                data[at + size_t(k)] = static_cast<uint8_t>(inner >> (8 * k));
        }
    }
    CodeBlocks(data, out, log);
    uint32_t addend = IsTD4(name) ? 0xFFFE5984u : inner == 0 ? 108156u : 110001u;
    uint32_t trailer = FileChecksum(out) + addend;
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(trailer >> (8 * k)));
}

inline std::vector<uint8_t> Encode(std::vector<uint8_t>& data, const std::string& name, ProgressLog* log = nullptr) {
    std::vector<uint8_t> out;
    Encode(data, name, out, log);
    return out;
}

} // namespace qmv::definition
