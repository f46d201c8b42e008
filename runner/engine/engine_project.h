#pragma once

#include <string>
#include <vector>

// What the host hands the UI engine: where the app library and its data lie,
// and the arguments for the app's entry point.
struct EngineProject {
    std::string dataFolder;     // relative to the program's folder
    std::string assetsPath;     // dataFolder + "/" + the engine's assets folder name
    std::string icuDataPath;    // dataFolder + "/icudtl.dat"; unused by this engine
    std::string aotLibraryPath; // dataFolder + "/app.so"
    std::string entrypoint;     // empty: the app's default entry point
    std::vector<std::string> entrypointArguments; // UTF-8
    int gpuPreference = 0;
    int threadPolicy = 0;

    static EngineProject forDataFolder(const std::string& dataFolder) {
        EngineProject project;
        project.dataFolder = dataFolder;
        project.assetsPath = dataFolder + "/assets";
        project.icuDataPath = dataFolder + "/icudtl.dat";
        project.aotLibraryPath = dataFolder + "/app.so";
        return project;
    }
};
