== build.json
{"scenes":["Fuzz"]}
== Scenes/Fuzz.json
{"scene": "Fuzz", "objects": [
  {"name": "Narrative", "components": [{"$type": "NarrativeManager"}]},
  {"name": "Seed", "components": [{"$type": "Spawner", "prefab": {"template": "Templates/0"}, "count": 1, "interval": 1}]}]}
== Resources/Templates/0.json
{"template": {"name": "T0", "components": [{"$type": "Spawner", "prefab": {"template": "Templates/0"}, "count": 1, "interval": 1}]}}
== play
steps 30
