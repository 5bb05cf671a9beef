// Trains the four stored networks from glyphs drawn with free fonts and
// writes the container the program carries (ocr/data/knowledge.sfp).
//
//   train-knowledge [--seed N] [--dcr-dir DIR] [--screen-strips N] [--appointment-strips N]
//                   [--epochs N] [--copies N] OUTPUT.sfp
//
// The same seed gives the same container byte for byte (with the same fonts
// and FreeType; a missing font stops it).
//
// The caption networks and the appointment network learn from many glyphs
// cut from screen-like strips (ScreenExamples), presented in a shuffled
// order; the knowledge file keeps only the class examples its layout fixes
// (the clinic windows' own glyphs, the first of each class being its
// target). The digits network learns from those class examples alone.

#include "ocr/core/BackProp.h"
#include "ocr/core/CaptionOcr.h"
#include "ocr/core/FileStorage.h"
#include "ocr/core/StoredNetworks.h"
#include "ocr/screens/FreeTypeCaption.h"
#include "ocr/widgets/CaptionRenderer.h"
#include "ocr/widgets/TrainingGlyphs.h"
#include "tools/ToolArguments.h"

#include "ScreenExamples.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ClassSpec {
    const char* symbol;
    int examples;
};

// Class symbols in file order with their example counts, per network.
const std::vector<ClassSpec> kClasses[4] = {
    {{"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}, {"7", 1}, {"8", 1}, {"9", 1}},
    {{"8", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"7", 1}, {"9", 1}, {"6", 2}, {"0", 1},
     {"A", 1}},
    {{"0", 1}, {"1", 1}, {"2", 1}, {"6", 2}, {"7", 1}, {"8", 2}, {"9", 1}, {"4", 1}, {"5", 2}, {"3", 2},
     {"A", 1}},
    {{"1", 1}, {"9", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 1}, {"6", 1}, {"7", 1}, {"8", 1}, {"0", 1},
     {"A", 1}},
};
constexpr int kExpectedSizes[4] = {193950, 198759, 203559, 197159};
constexpr std::uint32_t kDefaultSeed = 20261211;
constexpr const char* kUsage =
    "usage: train-knowledge [--seed N] [--dcr-dir DIR] [--screen-strips N]\n"
    "                       [--appointment-strips N] [--epochs N] [--copies N] OUTPUT.sfp\n"
    "Trains the four stored networks and writes their container to OUTPUT.sfp\n"
    "(and each knowledge file to DIR). The caption networks learn from N screen-like\n"
    "strips per font, size and rasterisation (--screen-strips), the appointment\n"
    "network from --appointment-strips areas, over the given number of epochs, each\n"
    "glyph picture at most --copies times.\n";

struct ScreenTraining {
    int stripsPerStyle = 40;
    int appointmentStripsPerStyle = 24;
    int epochs = 30;
    int copies = 3;
};

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Trains the network on the class examples and the screen glyphs in a fresh
// shuffled order each epoch, the step size falling linearly. Each class
// example is shown a quarter as often as a class has screen glyphs, so the
// clinic windows' own drawing keeps its weight.
void trainOnScreens(ocr::TBackProp& net, int network, std::uint32_t seed,
                    const ScreenTraining& settings)
{
    const double start = cpuSeconds();
    trainknowledge::ScreenCounts counts;
    const auto glyphs =
        network == ocr::kAppointment
            ? trainknowledge::AppointmentScreenGlyphs(seed, settings.appointmentStripsPerStyle,
                                                      counts)
            : trainknowledge::CaptionScreenGlyphs(network, seed, settings.stripsPerStyle, counts);

    std::map<char, int> classOf;
    for (int c = 0; c < net.GetNTrainingPair(); ++c)
        classOf[net.GetKnownSymbol(c)[0]] = c;
    std::vector<std::pair<const ocr::TLayer*, int>> examples;
    // The same glyph picture comes from many strips (bitmap fonts, mono
    // drawing): a few copies keep its weight without flooding an epoch.
    std::map<std::pair<std::vector<float>, int>, int> copies;
    for (const auto& g : glyphs) {
        const auto it = classOf.find(g.symbol);
        if (it != classOf.end() && ++copies[{g.layer, it->second}] <= settings.copies)
            examples.push_back({&g.layer, it->second});
    }
    const std::size_t screenExamples = examples.size();
    const std::size_t repeat = std::max<std::size_t>(1, screenExamples / classOf.size());
    for (int c = 0; c < net.GetNTrainingPair(); ++c)
        for (const auto& input : net.FTrainingSet[static_cast<std::size_t>(c)].InputPatterns)
            for (std::size_t r = 0; r < repeat / 4 + 1; ++r)
                examples.push_back({&input, c});

    std::mt19937 order(seed ^ 0x5eedu);
    const float storedRate = net.LearningRate;
    const float firstRate = 0.004f, lastRate = 0.0005f;
    for (int epoch = 0; epoch < settings.epochs; ++epoch) {
        std::shuffle(examples.begin(), examples.end(), order);
        net.LearningRate = firstRate + (lastRate - firstRate) * static_cast<float>(epoch) /
                                           static_cast<float>(std::max(1, settings.epochs - 1));
        ++net.NTrainingEpoch;
        net.TrainingError = 0.0f;
        net.NNeuronError = 0;
        for (const auto& [input, c] : examples)
            net.TrainExample(*input, net.FTrainingSet[static_cast<std::size_t>(c)].TargetPattern);
    }
    net.LearningRate = storedRate;

    // How the glyphs it learnt from read back now.
    int right = 0, sure = 0;
    for (std::size_t e = 0; e < screenExamples; ++e) {
        const auto& [input, c] = examples[e];
        std::copy(input->begin() + 1, input->end(), net.InputLayer.begin() + 1);
        net.Apply();
        if (net.GetResult() == net.GetKnownSymbol(c)) {
            ++right;
            sure += net.ResultMargin() >= 16;
        }
    }
    std::printf("%-40s %d strips, %d clean segmentations, %zu glyphs; %d epochs;\n"
                "%40s glyphs read right %.2f %%, right and sure %.2f %%; %.0f s\n",
                ocr::kStoredNetworkNames[network], counts.strips, counts.segmented, screenExamples,
                settings.epochs, "", 100.0 * right / std::max<std::size_t>(1, screenExamples),
                100.0 * sure / std::max<std::size_t>(1, screenExamples), cpuSeconds() - start);
}

bool checkSize(int network, const std::vector<std::uint8_t>& knowledge)
{
    if (static_cast<int>(knowledge.size()) == kExpectedSizes[network])
        return true;
    std::fprintf(stderr, "%s: %zu bytes, expected %d\n", ocr::kStoredNetworkNames[network],
                 knowledge.size(), kExpectedSizes[network]);
    return false;
}

bool train(int network, std::uint32_t seed, const ScreenTraining& screens,
           std::vector<std::uint8_t>& knowledge)
{
    ocr::TBackProp net(20, 20, 20, 20, 50);
    net.SeedRandom(seed + static_cast<std::uint32_t>(network));
    net.RandomizeWeights();
    net.NewKnowledge();
    for (const auto& spec : kClasses[network]) {
        ocr::TTrainingPairs pairs;
        pairs.TargetPatternClass = spec.symbol;
        for (int variant = 0; variant < spec.examples; ++variant) {
            auto layer = ocr::TrainingGlyph(spec.symbol, network, variant);
            if (!layer) {
                std::fprintf(stderr, "%s: no single glyph for \"%s\" (variant %d)\n",
                             ocr::kStoredNetworkNames[network], spec.symbol, variant);
                return false;
            }
            pairs.InputPatterns.push_back(*layer);
        }
        pairs.TargetPattern = pairs.InputPatterns.front();
        net.AddTrainingPairs(pairs);
    }
    if (network != ocr::kDigits16) {
        trainOnScreens(net, network, seed + static_cast<std::uint32_t>(network), screens);
        net.CountTrainingNeurons();
        knowledge = net.KnowledgeBytes();
        return checkSize(network, knowledge);
    }
    net.Train();
    std::printf("%-40s %5d epochs, mean squared error %.5f, wrong neurons %d\n",
                ocr::kStoredNetworkNames[network], net.NTrainingEpoch,
                net.TrainingError / static_cast<float>(net.NTrainingNeuron), net.NNeuronError);
    knowledge = net.KnowledgeBytes();
    return checkSize(network, knowledge);
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    std::uint32_t seed = kDefaultSeed;
    ScreenTraining screens;
    std::string dcrDir, output;
    bool wrong = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc && !tools::LooksLikeSwitch(argv[i + 1]);
        if (tools::IsHelpSwitch(arg)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--seed" && hasValue) {
            char* end = nullptr;
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], &end, 10));
            wrong = wrong || *end != '\0';
        } else if ((arg == "--screen-strips" || arg == "--appointment-strips" ||
                    arg == "--epochs" || arg == "--copies") &&
                   hasValue) {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            wrong = wrong || *end != '\0' || v < 1 || v > 100000;
            (arg == "--epochs"               ? screens.epochs
             : arg == "--copies"             ? screens.copies
             : arg == "--appointment-strips" ? screens.appointmentStripsPerStyle
                                             : screens.stripsPerStyle) = static_cast<int>(v);
        } else if (arg == "--dcr-dir" && hasValue) {
            dcrDir = argv[++i];
        } else if (tools::LooksLikeSwitch(arg) || !output.empty()) {
            wrong = true;
        } else {
            output = arg;
        }
    }
    if (wrong || output.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Other fonts would give other networks: the same seed must give the same bytes.
    if (const auto missing = ocr::MissingCaptionFonts(); !missing.empty()) {
        for (const auto& path : missing)
            std::fprintf(stderr, "train-knowledge: font %s is not installed\n", path.c_str());
        std::fputs("(Debian packages fonts-liberation, fonts-dejavu-core, fonts-wine)\n", stderr);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    ocr::TFileStorage storage;
    for (int network = 0; network < 4; ++network) {
        auto entry = std::make_unique<ocr::TStoredFile>(&storage);
        entry->FileName = ocr::kStoredNetworkNames[network];
        if (!train(network, seed, screens, entry->Data))
            return 1;
        entry->Size = static_cast<int>(entry->Data.size());
        if (!dcrDir.empty() && !writeFile(dcrDir + "/" + entry->FileName, entry->Data)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dcrDir.c_str(), entry->FileName.c_str());
            return 1;
        }
        storage.Files.push_back(std::move(entry));
    }
    const auto container = storage.WriteContainer();
    if (!writeFile(output, container)) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", output.c_str(), container.size());
    return 0;
}
