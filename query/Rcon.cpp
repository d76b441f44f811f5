/*
 * Maps each console error kind to a fixed text with static storage, so the returned view stays
 * valid.
 */
#include "query/Rcon.h"

namespace vistral {

std::string_view RconErrorName(RconError error) {
    // Without a default case, compilers can warn when a new RconError kind has no name here.
    switch (error) {
        case RconError::None:
            return "none";
        case RconError::BadPassword:
            return "bad_password";
        case RconError::ChallengeRefused:
            return "challenge_refused";
        case RconError::TimedOut:
            return "timed_out";
        case RconError::TooManyFailures:
            return "too_many_failures";
        case RconError::ConnectFailed:
            return "connect_failed";
        case RconError::Closed:
            return "closed";
        case RconError::Malformed:
            return "malformed";
        case RconError::Cancelled:
            return "cancelled";
        case RconError::BadInput:
            return "bad_input";
    }
    // Reached just for a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

}  // namespace vistral
