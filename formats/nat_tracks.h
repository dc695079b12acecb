#pragma once
// The North Atlantic track message as the oceanic centres publish it: a heading, the validity,
// one line per track (a letter and its points) with the levels, European and North American
// route lines under it, remarks with the TMI number, and the end of the part. A message may
// come in several parts; every part pasted together is read as one.

#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "formats/route_import.h"

namespace orvane {

/// One point of a track as the message names it.
struct NatTrackPoint {
    std::string text;  // as written: "57/20", "5630/20", "PIKIL"
    bool named = false;
    double latDeg = 0.0;  // coordinate points only
    double lonDeg = 0.0;
};

struct NatTrack {
    std::string id;  // "A", "B", ...
    std::vector<NatTrackPoint> points;
    std::string direction;  // "west", "east", or "" when neither levels line gives levels
    int line = 0;           // the message line of the track
    DateTime validFrom, validTo;  // its message's validity
};

/// One message of a text (a westbound and an eastbound message may come together).
struct NatMessageInfo {
    std::string heading;          // "092051 EGGXZOZX", when given
    DateTime validFrom, validTo;  // its validity: times at 30W
    int tmi = -1;                 // its Track Message Identification, -1 when not given
    int parts = 0;                // as its heading says
    std::string trackIds;         // "ABCDEF"
};

struct NatMessage {
    bool ok = false;
    std::string error;  // "line N: ..." when not ok: nothing of the message is used then
    std::string heading;      // "171130 EGGXZOZX", when given
    DateTime validFrom, validTo;  // from the earliest start to the latest end of its messages
    int messages = 0;             // messages in the text (a westbound and an eastbound: 2)
    int tmi = -1;  // the Track Message Identification, -1 when the remarks give none
    int parts = 0;                // the message's parts, as its heading says (NAT-1/2: 2)
    std::vector<int> partsRead;   // the parts found in the text, in order
    std::vector<NatTrack> tracks;
    std::vector<std::string> notes;  // parts missing, and the like
    std::vector<NatMessageInfo> messageInfo;  // each message of the text, in order
};

/// Reads a track message as published: parts opened by "(NAT-1/3" or, as the FAA's data feed
/// gives them, "NAT-1/3"; an AFTN address and origin line ("GG CZQXZQZX", "011941 EGGXZOZX")
/// before a part; NAR, levels and track lines wrapped onto the next line; the web page's own
/// words around the messages (as a browser copies the page) and a saved HTML page, whose
/// preformatted blocks are read. The validity gives month, day and time (of crossing 30W);
/// the year is the one that puts the start nearest to now (a message read on 31 December for
/// 1 January), and an end before the start runs into the next year. Inside a part, any line
/// that is none of the message's own is refused with its number, and so is a track line
/// outside one and a message without a validity or a track.
NatMessage ParseNatMessage(std::string_view text, const DateTime& now);

/// The message text of a page as the track page serves it: the contents of its preformatted
/// blocks, tags removed and character references decoded; a page without one gives its text
/// without tags, and plain text is given back as it is.
std::string NatTextFromPage(std::string_view page);

/// The flight-plan route text of a track ("PIKIL 5700N02000W ... HOIST"). Named points that
/// named cannot place are left out when they lie before the first or after the last
/// coordinate point (the oceanic part, where FDE matters, stays), each with a note; an
/// unplaced name between coordinate points refuses the track.
RouteImport NatTrackRoute(const NatTrack& track, const NamedPoints& named);

}  // namespace orvane
