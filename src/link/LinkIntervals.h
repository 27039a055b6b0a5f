#pragma once

// The intervals of the link's timers in milliseconds. The defaults are the ones the
// program runs with; end-to-end tests shorten them.
struct LinkIntervals
{
    int sendMs = 10;                // SendTimer: one character to the serial line per tick
    int handshakeRepeatMs = 10000;  // HandshakeRepeat: "09*01" keep-alive
    int watchdogMs = 30000;         // LinkWatchdog: link lost after this much silence
    int clockMs = 1000;             // Timer_MacDateTime: link indicator and clock display
    int resumeReportsMs = 2000;     // RxTimerEvent91: one shot, resumes the exchange's reports
};
