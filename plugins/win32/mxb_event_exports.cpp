// The rest of MX Bikes' plug-in interface: event, race and drawing calls that the plug-in
// answers without doing anything, so the game finds every function it looks for.

extern "C" {

void EventInit(void*, int) {}
void EventDeinit() {}
void RunInit(void*, int) {}
void RunDeinit() {}
void RunStart() {}
void RunStop() {}
void RunLap(void*, int) {}
void RunSplit(void*, int) {}
void TrackCenterline(int, void*, void*) {}
void RaceEvent(void*, int) {}
void RaceSession(void*, int) {}
void RaceSessionState(void*, int) {}
void RaceAddEntry(void*, int) {}
void RaceRemoveEntry(void*, int) {}
void RaceLap(void*, int) {}
void RaceSplit(void*, int) {}
void RaceClassification(void*, int, void*, int) {}
void RaceTrackPosition(int, void*, int) {}
void RaceCommunication(void*, int) {}
void RaceVehicleData(void*, int) {}

/// No drawing: the plug-in asks for no sprites and fonts.
int DrawInit(void*, void*, void*, void*) {
    return -1;
}

/// Nothing to draw: all four counts and lists are 0.
void Draw(int /*state*/, int* quadCount, void** quads, int* stringCount, void** strings) {
    if (quadCount != nullptr)
        *quadCount = 0;
    if (quads != nullptr)
        *quads = nullptr;
    if (stringCount != nullptr)
        *stringCount = 0;
    if (strings != nullptr)
        *strings = nullptr;
}

}  // extern "C"
