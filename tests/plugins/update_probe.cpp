// The programs of the update helper's tests, on every system:
//   update_probe wait     lives until its input closes (the program the helper waits for)
//   update_probe <args>   writes its arguments, each followed by "|", to restarted.txt beside
//                         itself (the new program the helper starts)

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "wait") {
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    std::string line;
    for (int i = 1; i < argc; ++i)
        line += std::string(argv[i]) + "|";
    const auto folder = std::filesystem::absolute(argv[0]).parent_path();
    std::ofstream(folder / "restarted.txt", std::ios::binary) << line;
    return 0;
}
