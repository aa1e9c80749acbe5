== build.json
{"scenes":["Fuzz"]}
== Scenes/Fuzz.json
{"scene": "Fuzz", "objects": [
  {"name": "Narrative", "components": [{"$type": "NarrativeManager"}]},
  {"name": "Actor0", "components": [{"$type": "Actor", "data": {"asset": "Actors/0"}}]}]}
== Resources/Actors/0.json
{"$type": "ActorData", "actor_id": "a", "title": "A", "load_dialogue": {"template": "Dialogues/0"}}
== Resources/Dialogues/0.json
{"template": {"name": "D0", "components": [{"$type": "Spawner", "prefab": {"template": "Templates/0"}, "count": 1, "interval": 1}]}}
== Resources/Templates/0.json
{"template": {"name": "T0", "components": [{"$type": "Actor", "data": {"asset": "Actors/0"}}]}}
== play
steps 30
